#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

// A screen still to be built: its name and one line on what it will hold.
class PlaceholderView : public QWidget {
    Q_OBJECT
  public:
    PlaceholderView(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

} // namespace corvane
