/*
 * Reads card codes from a serial reader on a thread of its own and hands the newest one to a
 * shared CardBuffer. start creates a QThread, moves a Worker onto it and waits until Worker::open
 * has opened the port. The worker then cuts the incoming bytes at each CR, turns each piece into
 * text with readerText and puts only the last non-empty code of a read into the buffer. A watch
 * timer on the same thread closes the port when the device goes away and opens it again when it is
 * back. portOpen_ is written on that thread and read on others.
 */
#include "kiosk/cardreader.h"

#include "kiosk/cardcode.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

namespace tabu::kiosk {

void CardBuffer::put(const QString &code)
{
    QMutexLocker g(&mutex_);
    code_ = code;
}

QString CardBuffer::take()
{
    QMutexLocker g(&mutex_);
    QString c;
    // Swapping leaves code_ empty under the same lock, so each code goes to one taker only.
    c.swap(code_);
    return c;
}

QString CardBuffer::peek() const
{
    QMutexLocker g(&mutex_);
    return code_;
}

void CardBuffer::clear()
{
    QMutexLocker g(&mutex_);
    code_.clear();
}

namespace {
constexpr int kMaxPending = 255;
}

// Lives on the reader thread: owns the port and the timer that watches the device.
class CardReader::Worker : public QObject {
public:
    // The timer is a child of the worker, so moveToThread carries it along and its timeouts run on
    // the reader thread.
    Worker(CardReader &owner, const QString &name) : owner_(owner), name_(name), watch_(new QTimer(this))
    {
        watch_->setInterval(owner.retryMs_);
        QObject::connect(watch_, &QTimer::timeout, this, [this] { watch(); });
    }

    bool open()
    {
        // open runs on the reader thread, so the port is created there and its signals arrive on
        // that thread.
        port_ = std::make_unique<QSerialPort>();
        port_->setPortName(name_);
        QObject::connect(port_.get(), &QSerialPort::readyRead, this, [this] { read(); });
        QObject::connect(port_.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::ResourceError || e == QSerialPort::PermissionError
                || e == QSerialPort::DeviceNotFoundError)
                lost();
        });
        // The watch timer runs only after a first successful open; on failure start ends the
        // thread again.
        const bool ok = openPort();
        if (ok)
            watch_->start();
        return ok;
    }

    void close()
    {
        watch_->stop();
        if (port_ && port_->isOpen())
            port_->close();
        port_.reset();
        owner_.portOpen_ = false;
    }

private:
    bool openPort()
    {
        // Bytes left from a card cut off when the port closed must not join the first card read
        // after reopening.
        pending_.clear();
        if (!port_->open(QIODevice::ReadWrite)) {
            owner_.setError(port_->errorString());
            return false;
        }
        port_->setBaudRate(QSerialPort::Baud9600);
        port_->setDataBits(QSerialPort::Data8);
        port_->setParity(QSerialPort::NoParity);
        port_->setStopBits(QSerialPort::OneStop);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        // Drops whatever the reader sent before the port settings were applied.
        port_->clear(QSerialPort::Input);
        owner_.portOpen_ = true;
        return true;
    }

    void read()
    {
        if (!port_ || !port_->isOpen())
            return;
        pending_ += port_->readAll();
        QString newest;
        // Example: pending "\n1234ABCD\r\n99\r5" yields "1234ABCD", then "99" (readerText drops
        // the LF); newest is "99" and "5" stays to wait for its CR.
        for (int cr = pending_.indexOf('\r'); cr >= 0; cr = pending_.indexOf('\r')) {
            const QString text = readerText(pending_.left(cr));
            pending_.remove(0, cr + 1);
            if (!text.isEmpty())
                newest = text;
        }
        // Keeps the newest 255 bytes, so a line that never ends cannot grow pending_ without
        // bound.
        if (pending_.size() > kMaxPending)
            pending_ = pending_.right(kMaxPending);
        if (!newest.isEmpty())
            owner_.buffer_.put(newest);
    }

    // The device is gone (or failing): close now, the watch timer opens it again.
    void lost()
    {
        if (port_ && port_->isOpen()) {
            // errorOccurred may come from inside the port's own code: close after it returns.
            QTimer::singleShot(0, this, [this] {
                if (port_ && port_->isOpen())
                    port_->close();
                owner_.portOpen_ = false;
            });
        }
        // Set at once, so isPortOpen reads false even before the queued close has run.
        owner_.portOpen_ = false;
    }

    void watch()
    {
        if (!port_)
            return;
        if (port_->isOpen()) {
            // A device node that disappeared says the reader was unplugged, even when
            // the port itself reported nothing.
            if (!QFileInfo::exists(name_) && name_.startsWith(u'/'))
                lost();
            return;
        }
        // While the device node is still missing no open is tried; the next timeout looks again.
        if (name_.startsWith(u'/') && !QFileInfo::exists(name_))
            return;
        // Resets the error left by the lost port; a failed reopen puts its text in errorText, and
        // the timer tries again.
        port_->clearError();
        openPort();
    }

    CardReader &owner_;
    QString name_;
    std::unique_ptr<QSerialPort> port_;
    QTimer *watch_;
    QByteArray pending_;
};

CardReader::CardReader(CardBuffer &buffer) : buffer_(buffer) {}

CardReader::~CardReader()
{
    stop();
}

QString CardReader::errorText() const
{
    QMutexLocker g(&errorMutex_);
    return error_;
}

bool CardReader::start(const QString &portName)
{
    // Calling start while running first ends the running thread and port.
    stop();
    portName_ = portName;
    setError({});
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("card reader"));
    worker_ = new Worker(*this, portName);
    worker_->moveToThread(thread_.get());
    thread_->start();
    bool ok = false;
    // The caller waits until open has run on the reader thread and its result is in ok; start must
    // not be called on the reader thread, or it would wait on itself.
    QMetaObject::invokeMethod(
        worker_, [this] { return worker_->open(); }, Qt::BlockingQueuedConnection, &ok);
    if (!ok) {
        // The thread was already started, so it must be ended and the worker deleted even though
        // no port opened.
        stopThread();
        return false;
    }
    running_ = true;
    return true;
}

void CardReader::stop()
{
    if (!thread_)
        return;
    stopThread();
}

void CardReader::stopThread()
{
    // The port and timer live on the reader thread, so they are closed there, before its event
    // loop is told to quit.
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->close(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    // Deleted only after wait has returned, when no slot of the worker can still be running.
    delete worker_;
    worker_ = nullptr;
    thread_.reset();
    running_ = false;
    portOpen_ = false;
}

void CardReader::setError(const QString &text)
{
    QMutexLocker g(&errorMutex_);
    error_ = text;
}

} // namespace tabu::kiosk
