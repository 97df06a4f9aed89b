#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

class Settings;
class ShortcutsStore;
struct ShortcutEntry;

// The read-only list of every shortcut, by section: the menu commands' fixed
// keys and the in-game actions' current ones, redrawn when the user changes
// them. Every way out calls `onDismiss`; the presenter closes it.
class KeyboardShortcutsSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr QSize fixedSize{520, 620};

    // Without a store, the actions show their defaults.
    KeyboardShortcutsSheet(ShortcutsStore* store, Settings* settings, std::function<void()> onDismiss,
                           QWidget* parent = nullptr);

    // The section titles, in order.
    QStringList sectionTitles() const;
    // The cap showing the keys of the row with that id.
    QLabel* keyCap(const QString& entryID) const;
    QPushButton* closeButton() const { return footerClose_; }
    QToolButton* headerCloseButton() const { return headerClose_; }

  public slots:
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refreshCaps();

    QPointer<ShortcutsStore> store_;
    std::function<void()> onDismiss_;
    std::vector<QLabel*> titles_;
    std::vector<std::pair<const ShortcutEntry*, QLabel*>> caps_;
    QWidget* list_ = nullptr;
    QPushButton* footerClose_ = nullptr;
    QToolButton* headerClose_ = nullptr;
};

} // namespace corvane
