#include "app/look/AppTooltip.h"

#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>

#include <vector>

namespace corvane {

namespace {

const char* const textProperty = "corvane.tooltipText";

QString displayedTooltip(const QString& text) {
    // A tooltip that looks like markup would be drawn as rich text.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void applyTooltip(QWidget* widget, bool enabled) {
    const QString text = widget->property(textProperty).toString();
    widget->setToolTip(enabled ? displayedTooltip(text) : QString());
}

// Every widget with a help text, so a change of the setting reaches them at once.
class TooltipRegistry : public QObject {
  public:
    // One for the process, like the setting it follows.
    static TooltipRegistry& instance() {
        static auto* registry = new TooltipRegistry;
        return *registry;
    }

    void add(QWidget* widget) {
        for (const auto& w : widgets_) {
            if (w == widget)
                return;
        }
        widgets_.emplace_back(widget);
        connect(widget, &QObject::destroyed, this, [this] { prune(); });
    }

  private:
    TooltipRegistry() {
        connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
            if (key != QLatin1String(AppTooltip::enabledKey))
                return;
            prune();
            const bool enabled = tooltipsEnabled();
            for (const auto& w : widgets_)
                applyTooltip(w, enabled);
        });
    }

    void prune() {
        std::erase_if(widgets_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    }

    std::vector<QPointer<QWidget>> widgets_;
};

} // namespace

bool tooltipsEnabled() {
    return Settings::shared().boolean(AppTooltip::enabledKey, true);
}

void appTooltip(QWidget* widget, const QString& text) {
    if (!widget)
        return;
    widget->setProperty(textProperty, text);
    widget->setAccessibleName(text);
    applyTooltip(widget, tooltipsEnabled());
    TooltipRegistry::instance().add(widget);
}

void appTooltipKey(QWidget* widget, const char* key) {
    appTooltip(widget, QCoreApplication::translate("Corvane", key));
}

QString appTooltipText(const QWidget* widget) {
    return widget ? widget->property(textProperty).toString() : QString();
}

} // namespace corvane
