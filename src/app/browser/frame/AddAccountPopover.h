#pragma once

#include "core/online/OnlinePlatform.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLineEdit;

namespace corvane {

// The segmented choice of an online platform: one checkable button per
// platform, in their order, each with the button id of its platform; Lichess
// is checked. Buttons are named `objectName` + "." + the platform's raw value.
struct PlatformPicker {
    QWidget* row = nullptr;
    QButtonGroup* group = nullptr;
};
PlatformPicker platformPickerRow(const QString& objectName, QWidget* parent);

// One of the popover's two choices: a symbol, a title and a subtitle on a rounded tint.
class AddAccountOptionButton : public QAbstractButton {
    Q_OBJECT
  public:
    AddAccountOptionButton(const QString& symbol, const QString& title, const QString& subtitle, QColor tint,
                           QWidget* parent = nullptr);
    QString subtitle() const { return subtitle_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString symbol_;
    QString subtitle_;
    QColor tint_;
};

// A small popup in which the user names an account on an online service,
// to be saved or kept for the session only. It reports through `onAdd` and
// never closes itself, nor touches a store: both are the caller's work.
class AddAccountPopover : public QWidget {
    Q_OBJECT
  public:
    // The platform, the name trimmed at both ends, and whether it is for this session only.
    using OnAdd = std::function<void(OnlinePlatform, const QString&, bool)>;

    explicit AddAccountPopover(OnAdd onAdd, QWidget* parent = nullptr);

    OnlinePlatform platform() const { return platform_; }
    void setPlatform(OnlinePlatform platform);
    // The picker's button for a platform.
    QAbstractButton* platformButton(OnlinePlatform platform) const;
    QLineEdit* usernameField() const { return username_; }
    AddAccountOptionButton* saveButton() const { return save_; }
    AddAccountOptionButton* sessionOnlyButton() const { return sessionOnly_; }

    // What both options do; a blank name calls nothing and changes nothing.
    void submit(bool sessionOnly);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void updateEnabled();

    OnAdd onAdd_;
    OnlinePlatform platform_ = OnlinePlatform::lichess;
    QButtonGroup* picker_ = nullptr;
    QLineEdit* username_ = nullptr;
    AddAccountOptionButton* save_ = nullptr;
    AddAccountOptionButton* sessionOnly_ = nullptr;
};

} // namespace corvane
