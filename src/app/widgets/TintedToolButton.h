#pragma once

#include "app/look/MenuToolButton.h"

#include <QColor>
#include <QString>

namespace corvane {

// An icon button of the toolbar whose symbol is drawn in one colour.
class TintedToolButton : public MenuToolButton {
    Q_OBJECT
  public:
    explicit TintedToolButton(const char* objectName, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, const QColor& tint);
    const QString& symbol() const { return symbol_; }
    const QColor& tint() const { return tint_; }

  private:
    QString symbol_;
    QColor tint_;
};

} // namespace corvane
