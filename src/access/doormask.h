#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

namespace tabu::access {

// A set of doors of the access-control system stored as raw bytes. With n0 the smallest
// door number N of DOORSTAB, door N is bit N - n0, held in byte (N - n0) / 8 as bit
// (N - n0) % 8 counted from the least significant bit. Doors below n0 have no bit.
//
// encode gives exactly `length` bytes (the stored form is 32 bytes); a door whose bit
// falls beyond them is dropped. A length of 0 gives the shortest mask that holds every
// door.
QByteArray encodeDoorMask(const QList<int> &doors, int n0, int length = 0);

// The doors whose bits are set. Any stored length reads the same way: doors beyond the
// end of a short mask are not set, and an empty mask holds no doors.
QSet<int> decodeDoorMask(const QByteArray &mask, int n0);

// Whether door n is set in the mask.
bool doorInMask(const QByteArray &mask, int n0, int n);

inline constexpr int kStoredDoorMaskLength = 32;

} // namespace tabu::access
