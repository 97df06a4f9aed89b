#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

class TrainingSession;

// One exercise of a session that was failed or whose solution was shown.
struct ExerciseMiss {
    std::optional<QUuid> exerciseID;
    QString title;
    bool revealed = false;

    // The exercise's id text, else its title.
    QString id() const;
    friend bool operator==(const ExerciseMiss&, const ExerciseMiss&) = default;
};

size_t qHash(const ExerciseMiss& miss, size_t seed = 0);

// One finished exercise session; never changed once made.
struct ExerciseSessionRecord {
    QUuid id;
    QDateTime date;
    // The title the session was started with.
    QString source;
    int size = 0;
    // 0…100, halves away from zero.
    int accuracy = 0;
    QList<ExerciseMiss> misses;

    static ExerciseSessionRecord fromSession(const TrainingSession& session, const QString& source,
                                             const QDateTime& date);
    friend bool operator==(const ExerciseSessionRecord&, const ExerciseSessionRecord&) = default;
};

// The finished exercise sessions, newest first, kept in "exercise-sessions.json"
// beside the exercises. Main thread only; reading and writing fail silently:
// a file that does not decode is an empty log until the next append replaces it.
class ExerciseSessionLog : public QObject {
    Q_OBJECT
  public:
    static constexpr int maximumRecords = 50;
    static constexpr const char* fileName = "exercise-sessions.json";

    // The folder is not created.
    explicit ExerciseSessionLog(const QString& folder, QObject* parent = nullptr);

    const QList<ExerciseSessionRecord>& records() const { return records_; }
    QString filePath() const { return filePath_; }

    // First in the list, the oldest past 50 dropped, then saved.
    void append(const ExerciseSessionRecord& record);
    // False when the file could not be written.
    bool save() const;
    // What the file holds now (an empty log when it does not decode), plus the
    // appended records no save has written yet, newest first.
    void reload();

    static QByteArray encode(const QList<ExerciseSessionRecord>& records);
    static std::optional<QList<ExerciseSessionRecord>> decode(const QByteArray& bytes);

  signals:
    void recordsChanged();

  private:
    QString filePath_;
    QList<ExerciseSessionRecord> records_;
    QList<ExerciseSessionRecord> unsaved_;
};

} // namespace corvane
