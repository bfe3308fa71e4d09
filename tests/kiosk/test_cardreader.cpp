// The card reader against a pseudo-terminal: the test holds the master side and plays
// the reader; the kiosk opens the slave side through a link, as it would open the
// device node of a serial reader.
#include "kiosk/cardcode.h"
#include "kiosk/cardreader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>

using namespace tabu::kiosk;

namespace {

// One pseudo-terminal pair.
struct Pty {
    int master = -1;
    QString slave;

    bool open()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        slave = QString::fromLocal8Bit(ptsname(master));
        return true;
    }
    void close()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void write(const QByteArray &bytes) const
    {
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    ~Pty() { close(); }
};

// Waits (5 s at most) until the condition holds; whether it did.
bool waitFor(const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 5000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

class CardReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.open());
        // The port's lock file is named after the link: one name per test process.
        link = dir.filePath(QStringLiteral("ttyCARD%1").arg(::getpid()));
        pointLinkAt(pty.slave);
        reader.setRetryInterval(50);
        ASSERT_TRUE(reader.start(link)) << reader.errorText().toStdString();
    }

    // Replaces the link in one step, as a device node comes back under its name.
    void pointLinkAt(const QString &target)
    {
        const QString tmp = link + QStringLiteral(".new");
        QFile::remove(tmp);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(tmp).constData()), 0);
        ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(link).constData()), 0);
    }

    QString nextCard()
    {
        QString code;
        waitFor([&] {
            code = buffer.take();
            return !code.isEmpty();
        });
        return code;
    }

    QTemporaryDir dir;
    QString link;
    Pty pty;
    CardBuffer buffer;
    CardReader reader{buffer};
};

} // namespace

TEST_F(CardReaderTest, DeliversEachCardOfTheReader)
{
    pty.write(QByteArray("\n1A2B3C4D\r"));
    EXPECT_EQ(nextCard(), QStringLiteral("1A2B3C4D"));

    pty.write(QByteArray("1A2B\r")); // short code, no LF
    EXPECT_EQ(nextCard(), QStringLiteral("1A2B"));
    EXPECT_EQ(cardNumber(QStringLiteral("1A2B")), 0x1A2B);

    // A HID reader's order is put right when the kiosk takes the code.
    pty.write(QByteArray("\n5678ABCD\r"));
    EXPECT_EQ(normaliseCode(nextCard(), true), QStringLiteral("CD5678AB"));

    // A card split over two writes arrives whole.
    pty.write(QByteArray("\nFFFF"));
    QThread::msleep(50);
    EXPECT_TRUE(buffer.peek().isEmpty());
    pty.write(QByteArray("FFFE\r"));
    const QString high = nextCard();
    EXPECT_EQ(high, QStringLiteral("FFFFFFFE"));
    EXPECT_EQ(cardNumber(high), -2);
}

TEST_F(CardReaderTest, GarbageGivesNoCardNumberAndTheNextCardStillArrives)
{
    // Bytes that never end in CR are dropped; a line of noise is taken as it is and
    // names no card.
    pty.write(QByteArray(600, 'x'));
    pty.write(QByteArray("\x01\x02\x03\r"));
    const QString noise = nextCard();
    EXPECT_EQ(cardNumber(noise), 0);
    EXPECT_LE(noise.size(), 8);

    pty.write(QByteArray("\n0000ABCD\r"));
    EXPECT_EQ(nextCard(), QStringLiteral("0000ABCD"));
}

TEST_F(CardReaderTest, TheNewestCardWins)
{
    pty.write(QByteArray("\n11111111\r\n22222222\r"));
    ASSERT_TRUE(waitFor([&] { return buffer.peek() == QStringLiteral("22222222"); }));
    pty.write(QByteArray("\n33333333\r"));
    ASSERT_TRUE(waitFor([&] { return buffer.peek() == QStringLiteral("33333333"); }));
    EXPECT_EQ(buffer.take(), QStringLiteral("33333333"));
    EXPECT_TRUE(buffer.take().isEmpty());
}

TEST_F(CardReaderTest, AReaderUnpluggedAndPluggedInAgainIsReadWithoutRestart)
{
    pty.write(QByteArray("\n0000AAAA\r"));
    EXPECT_EQ(nextCard(), QStringLiteral("0000AAAA"));

    // Unplugged: the device goes away.
    pty.close();
    QFile::remove(link);
    ASSERT_TRUE(waitFor([&] { return !reader.isPortOpen(); }));
    EXPECT_TRUE(reader.isRunning());

    // Plugged in again: a new device under the same name.
    Pty again;
    ASSERT_TRUE(again.open());
    pointLinkAt(again.slave);
    ASSERT_TRUE(waitFor([&] { return reader.isPortOpen(); }));
    again.write(QByteArray("\n0000BBBB\r"));
    EXPECT_EQ(nextCard(), QStringLiteral("0000BBBB"));

    reader.stop();
    EXPECT_FALSE(reader.isRunning());
    EXPECT_FALSE(reader.isPortOpen());
}

TEST(CardReader, APortThatCannotBeOpenedStartsNothing)
{
    CardBuffer buffer;
    CardReader reader(buffer);
    QTemporaryDir dir;
    EXPECT_FALSE(reader.start(dir.filePath(QStringLiteral("no-such-port"))));
    EXPECT_FALSE(reader.isRunning());
    EXPECT_FALSE(reader.errorText().isEmpty());
}
