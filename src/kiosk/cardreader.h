#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace tabu::kiosk {

// The last card code the reader delivered. The reader thread puts, the kiosk's window
// thread takes; a newer card replaces one not taken yet.
class CardBuffer {
public:
    void put(const QString &code);
    // The code, and the buffer is empty afterwards.
    QString take();
    QString peek() const;
    void clear();

private:
    mutable QMutex mutex_;
    QString code_;
};

// The card reader on a serial port: 9600 baud, 8 data bits, no parity, 1 stop bit, each
// card a line of text ended by CR. A thread of its own reads the port and puts every
// complete code into the buffer (readerText); bytes that never end in CR are dropped
// once 255 of them have gathered. When the device goes away (a USB reader unplugged)
// the port is closed and opened again as soon as the device is back, without
// restarting the kiosk.
class CardReader {
public:
    explicit CardReader(CardBuffer &buffer);
    ~CardReader();
    CardReader(const CardReader &) = delete;
    CardReader &operator=(const CardReader &) = delete;

    // Opens the port, exclusively, and starts the reader thread. False when the port
    // cannot be opened (errorText says why); nothing runs then.
    bool start(const QString &portName);
    // Closes the port and ends the thread. Safe to call when not running.
    void stop();

    bool isRunning() const { return running_; }
    // Whether the port is open at this moment (false while the device is away).
    bool isPortOpen() const { return portOpen_; }
    QString portName() const { return portName_; }
    QString errorText() const;

    // How often the thread looks for a device that went away, or is back. Default 500 ms.
    void setRetryInterval(int ms) { retryMs_ = ms; }

private:
    class Worker;
    void stopThread();
    void setError(const QString &text);
    CardBuffer &buffer_;
    std::unique_ptr<QThread> thread_;
    Worker *worker_ = nullptr;
    QString portName_;
    std::atomic<bool> running_{false};
    std::atomic<bool> portOpen_{false};
    int retryMs_ = 500;
    mutable QMutex errorMutex_;
    QString error_;
    friend class Worker;
};

} // namespace tabu::kiosk
