// Widget tests run on the offscreen platform with one application object.

#include "ui/application.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());   // the per-user data folder of these tests
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8()); // and their configuration (the update check's store)
    TApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
