// TSensor: the 3D mouse's sensor as the main window sees it: an input event
// with the translation of the report and the sensor's period. Backed by the
// spacenav daemon; without one Connect fails and nothing else happens.
//
// Axes: the daemon's motion (x right, y up, z away from the user) becomes
// Translation X = x, Y = y, Z = -z, so that pulling the cap toward the user
// is +Z. Length is the translation's Euclidean length. The daemon's events
// carry no dependable interval, so Period is a fixed nominal one.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

class TSensor : public QObject {
public:
    struct Vector {
        double X = 0, Y = 0, Z = 0, Length = 0;
    };
    static constexpr double kNominalPeriodMs = 16.0;

    explicit TSensor(QObject* parent = nullptr);
    ~TSensor() override;

    // Raised for every motion report, on the GUI thread.
    std::function<void()> OnSensorInput;
    Vector Translation;
    double Period = kNominalPeriodMs;

    // False when no daemon runs; the sensor then stays silent.
    bool Connect();
    void Disconnect();
    bool Connected() const { return notifier_ != nullptr; }

    // One motion report in the daemon's axes (the daemon's reader and tests).
    void Report(int x, int y, int z);

private:
    void ReadEvents();

    std::unique_ptr<QSocketNotifier> notifier_;
};
