/*
 * Declares the main window, whose content is built entirely in its constructor.
 */
#pragma once

#include <QMainWindow>

namespace corvane {

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace corvane
