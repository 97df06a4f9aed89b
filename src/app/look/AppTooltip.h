#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QWidget;

namespace corvane {

class Settings;

namespace AppTooltip {
inline constexpr const char* enabledKey = "ui.tooltipsEnabled";
}

// Gives widgets their help text: always as their accessible name, and as
// their hover tooltip while "ui.tooltipsEnabled" (true when absent) holds. A
// change of the setting reaches every widget given a text here. One for the
// application, made by its owner; views receive it.
class AppTooltips : public QObject {
    Q_OBJECT
  public:
    explicit AppTooltips(Settings& settings, QObject* parent = nullptr);

    bool enabled() const;
    // The text is shown verbatim, never as markup.
    void give(QWidget* widget, const QString& text);
    // The same with a French text key looked up in the translations first.
    void giveKey(QWidget* widget, const char* key);

  private:
    void prune();

    Settings& settings_;
    std::vector<QPointer<QWidget>> widgets_;
};

// The text as a tooltip shows it verbatim: plain, or escaped when it looks like markup.
QString displayedTooltip(const QString& text);

// The help text given to the widget, whatever the setting.
QString appTooltipText(const QWidget* widget);

// Through the application's tooltips when there are some; without them the
// text is kept as the accessible name and the help text, never shown on hover.
void giveTooltip(AppTooltips* tooltips, QWidget* widget, const QString& text);

} // namespace corvane
