#pragma once

#include <QRandomGenerator>

namespace corvane {

// Where a weighted or shuffled choice draws its chance from, so that tests can
// replay a draw with a seed.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Uniform in [0, upper); upper must be above 0.
    virtual double bounded(double upper) = 0;
};

// The process's generator, seeded by the system.
class SystemRandomSource final : public RandomSource {
  public:
    double bounded(double upper) override { return QRandomGenerator::global()->bounded(upper); }
};

// A generator of its own: the same seed draws the same numbers.
class SeededRandomSource final : public RandomSource {
  public:
    explicit SeededRandomSource(quint32 seed) : generator_(seed) {}
    double bounded(double upper) override { return generator_.bounded(upper); }

  private:
    QRandomGenerator generator_;
};

} // namespace corvane
