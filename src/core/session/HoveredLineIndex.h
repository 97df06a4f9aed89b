#pragma once

#include <QObject>

#include <optional>

namespace corvane {

// The engine line under the pointer, or none: written by the engine tab,
// read by the board to single out that line's arrow.
class HoveredLineIndex : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    const std::optional<int>& value() const { return value_; }
    // An equal value is stored silently.
    void setValue(std::optional<int> value);

  signals:
    void changed();

  private:
    std::optional<int> value_;
};

} // namespace corvane
