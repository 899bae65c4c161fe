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
public:
    // a file's bytes; empty when it cannot be read
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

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
    // writes a file into the program folder; returns its path
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        EXPECT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
        return path;
    }
    void WriteSettings(const QByteArray& bytes) { WriteFile(QStringLiteral("settings.ini"), bytes); }
    QByteArray ReadSettings() const { return Bytes(dir.filePath(QStringLiteral("settings.ini"))); }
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
