#include <QCoreApplication>
#include <gtest/gtest.h>

// Shared main for the headless test programs: Qt's SQL drivers and text codecs
// expect an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
