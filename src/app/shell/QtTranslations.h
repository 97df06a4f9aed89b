#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace corvane {

class DiagnosticJournal;

// What Qt draws itself (file dialogs, standard buttons, the context menus of
// text fields) in French: the French locale and Qt's French translations
// while this lives. The application object makes one before the first window.
class QtTranslations {
  public:
    // Names a folder that replaces Qt's own translations folder.
    static constexpr const char* folderVariable = "CORVANE_QT_TRANSLATIONS_PATH";

    // The override when set, else Qt's translations folder.
    static QString folder();

    // Without translations in `folder` the application still starts in
    // French with Qt's English texts, and the journal says so once.
    QtTranslations(DiagnosticJournal& journal, const QString& folder = QtTranslations::folder());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    bool loaded() const { return loaded_; }

    // The texts Qt's own dialogs draw that its French catalogue lacks: Qt 6
    // moved the file dialogs' file types ("Folder", "%1 File"…) to a context
    // of their own, which the catalogue does not translate yet.
    class Supplement : public QTranslator {
      public:
        QString translate(const char* context, const char* sourceText, const char* disambiguation,
                          int n) const override;
        bool isEmpty() const override { return false; }
    };

  private:
    QLocale previousLocale_;
    QTranslator translator_;
    Supplement supplement_;
    bool loaded_ = false;
};

} // namespace corvane
