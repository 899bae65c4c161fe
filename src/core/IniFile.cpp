#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

namespace core {

IniFile::IniFile(QString fileName) : FFileName(std::move(fileName))
{
    if (!Load()) {
        QFile::remove(FFileName);
        FSections.clear();
    }
}

bool IniFile::Load()
{
    QFile file(FFileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    Section* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).toString();
            current = FindSection(name);
            if (!current) {
                FSections.push_back({name, {}});
                current = &FSections.back();
            }
            continue;
        }
        const auto eq = line.indexOf(u'=');
        if (eq < 0 || !current)
            continue;
        const QString key = line.left(eq).toString();
        const QString value = line.mid(eq + 1).toString();
        bool found = false;
        for (Entry& e : current->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                found = true;
                break;
            }
        if (!found)
            current->entries.push_back({key, value});
    }
    return true;
}

IniFile::Section* IniFile::FindSection(const QString& name)
{
    for (Section& s : FSections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    return const_cast<IniFile*>(this)->FindSection(name);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Section* s = FindSection(section);
    if (!s) {
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    for (Entry& e : s->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    s->entries.push_back({key, value});
}

void IniFile::UpdateFile() const
{
    QString text;
    for (const Section& s : FSections) {
        text += QStringLiteral("[") + s.name + QStringLiteral("]\r\n");
        for (const Entry& e : s.entries)
            text += e.key + QStringLiteral("=") + e.value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    QSaveFile file(FFileName);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(FFileName, file.errorString()).toStdString());
}

} // namespace core
