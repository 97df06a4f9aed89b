#pragma once

// The JSON of a pack file. QJsonDocument reads a 100 MB pack of PGN texts,
// full of escapes, in seconds and holds it twice over; this reader builds
// the texts directly, once, and is strict: RFC 8259 only, valid UTF-8, no
// lone surrogate, no repeated key, a bounded depth. The writer gives the
// bytes of QJsonDocument's indented form.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace corvane::packjson {

struct Member;

struct Value {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    // Written without fraction or exponent and within 64 bits.
    bool isInteger = false;
    qint64 integer = 0;
    double number = 0;
    QString string;
    std::vector<Value> elements;
    std::vector<Member> members;

    // The member's value, or nullptr when the object has no such key.
    Value* find(QStringView key);
};

struct Member {
    QString key;
    Value value;
};

struct SyntaxError {
    qsizetype offset;
    // French, or empty when the byte alone says it.
    QString reason;
};

// Throws SyntaxError.
Value parse(const QByteArray& bytes);

// Writes in QJsonDocument's indented form: four spaces a level, "key": value.
class Writer {
  public:
    void reserve(qsizetype bytes) { out_.reserve(bytes); }
    void beginObject();
    void endObject();
    void beginArray(const char* key);
    void endArray();
    void beginObjectMember(const char* key);
    void beginArrayElement();
    void string(const char* key, QStringView value);
    void stringElement(QStringView value);
    void integer(const char* key, qint64 value);
    QByteArray take();

  private:
    void memberStart(const char* key);
    void elementStart();
    void close(char bracket);

    QByteArray out_;
    // For each open object or array: whether it holds something yet.
    std::vector<bool> filled_;
};

} // namespace corvane::packjson
