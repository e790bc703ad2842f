/*
 * Opens the spacenav connection and has Qt's event loop announce input on its socket. Each wake-up
 * drains the pending motion reports through Report, which stores the translation and then raises
 * OnSensorInput.
 */
#include "viewer/sensor/d3x_sensor.h"

#include <cmath>

#include <QSocketNotifier>

#include "viewer/sensor/spnav_link.h"

TSensor::TSensor(QObject* parent) : QObject(parent) {}

TSensor::~TSensor() { Disconnect(); }

bool TSensor::Connect() {
    // A live notifier stands for an open connection, so a second Connect changes nothing.
    if (notifier_) return true;
    if (!sensor::SpnavOpen()) return false;
    const int fd = sensor::SpnavFd();
    if (fd < 0) {
        sensor::SpnavClose();
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    return true;
}

void TSensor::Disconnect() {
    if (!notifier_) return;
    // The notifier goes before the socket it watches is closed.
    notifier_.reset();
    sensor::SpnavClose();
}

void TSensor::Report(int x, int y, int z) {
    Translation.X = x;
    Translation.Y = y;
    // Negated before the length is taken: a report of 3, 4, 12 gives Z = -12 and Length = 13.
    Translation.Z = -double(z);
    Translation.Length = std::sqrt(Translation.X * Translation.X + Translation.Y * Translation.Y +
                                   Translation.Z * Translation.Z);
    if (OnSensorInput) OnSensorInput();
}

void TSensor::ReadEvents() {
    int x = 0, y = 0, z = 0;
    while (sensor::SpnavNextMotion(&x, &y, &z)) Report(x, y, z);
    // A daemon that went away leaves the socket readable for ever: stop watching it.
    if (sensor::SpnavPeerClosed()) Disconnect();
}
