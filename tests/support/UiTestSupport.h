#pragma once

#include "ui/main/main.h"
#include "ui/result/ResultModel.h"
#include "ui/result/textcompareform.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A main window whose program folder is a fresh temporary folder.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    TAppForm& Form()
    {
        if (!form) {
            form = std::make_unique<TAppForm>(QApplication::applicationFilePath(), dir.path());
            form->show();
            QApplication::processEvents();
        }
        return *form;
    }
    void WriteSettings(const QByteArray& bytes)
    {
        QFile f(dir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadSettings() const
    {
        QFile f(dir.filePath(QStringLiteral("settings.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // types both texts and presses COMPARE; returns the new result window
    TFormTextCompare* Compare(const QString& left, const QString& right)
    {
        Form();
        MemoLeft->setPlainText(left);
        MemoRight->setPlainText(right);
        Form().ButtonCompare->click();
        QApplication::processEvents();
        return Form().FormTextCompare();
    }

    QTemporaryDir dir;
    std::unique_ptr<TAppForm> form;
};
