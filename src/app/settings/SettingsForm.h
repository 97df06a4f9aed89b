#pragma once

#include "app/look/PaletteFollower.h"
#include "app/look/SegmentedPicker.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace corvane {

struct AdaptiveColor;

// The symbol drawn in the scheme's colour (dimmed when disabled) and drawn
// again whenever the palette changes: the shipped symbols are black, unseen
// on a dark window.
void setTintedSymbol(QAbstractButton* button, const QString& symbol);
void setTintedSymbol(QLabel* label, const QString& symbol, int size, const AdaptiveColor& tint);

// A help text under a control: caption font, secondary colour, wrapped.
class SettingsCaption : public QLabel {
    Q_OBJECT
  public:
    explicit SettingsCaption(const QString& text, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void recolor();
    PaletteFollower follower_;
};

// One titled group of a settings tab: the header above a rounded box.
class SettingsSection : public QWidget {
    Q_OBJECT
  public:
    SettingsSection(const QString& title, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    void addRow(QWidget* row);
    void addCaption(const QString& text);

  private:
    QVBoxLayout* body_ = nullptr;
};

// A tab's page: the sections stacked from the top, scrolled when taller than the window.
class SettingsPage : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsPage(QWidget* parent = nullptr);
    SettingsSection* addSection(const QString& title);

  private:
    QVBoxLayout* column_ = nullptr;
};

// A picker on its own line, its label before it; the label names it for accessibility.
QWidget* labelledPicker(const QString& label, SegmentedPicker* picker);

} // namespace corvane
