#include "core/app/IniFile.h"

#include "core/files/SafeWrite.h"
#include "core/files/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace core {

IniFile::IniFile(QString fileName) : FFileName(std::move(fileName))
{
    if (!Load()) {
        FNotice = QStringLiteral("The settings file \"%1\" could not be read (%2). It has been replaced by the "
                                 "default settings.")
                      .arg(FFileName, FWhyUnreadable);
        QFile::remove(FFileName);
        FSections.clear();
        FSectionIndex.clear();
    }
}

bool IniFile::Load()
{
    QByteArray bytes;
    try {
        InputRules rules;
        rules.followLinks = false;
        rules.maxBytes = MaxFileBytes;
        const std::string read = ReadFileBytes(QFile::encodeName(FFileName).toStdString(), rules);
        bytes = QByteArray(read.data(), static_cast<qsizetype>(read.size()));
    } catch (const TextFileError& e) {
        // a missing file is an empty store; anything else there cannot be read
        FWhyUnreadable = QString::fromLocal8Bit(e.what());
        return !QFileInfo(FFileName).exists() && !QFileInfo(FFileName).isSymLink();
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        FWhyUnreadable = QStringLiteral("it is not UTF-8 text");
        return false;
    }
    Section* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).toString();
            current = FindSection(name);
            if (!current)
                current = &AddSection(name);
            continue;
        }
        const auto eq = line.indexOf(u'=');
        if (eq < 0 || !current)
            continue;
        Put(*current, line.left(eq).toString(), line.mid(eq + 1).toString());
    }
    return true;
}

IniFile::Section* IniFile::FindSection(const QString& name)
{
    const auto it = FSectionIndex.constFind(name.toCaseFolded());
    return it == FSectionIndex.cend() ? nullptr : &FSections[*it];
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    return const_cast<IniFile*>(this)->FindSection(name);
}

IniFile::Section& IniFile::AddSection(const QString& name)
{
    FSectionIndex.insert(name.toCaseFolded(), FSections.size());
    FSections.push_back({name, {}, {}});
    return FSections.back();
}

void IniFile::Put(Section& section, const QString& key, const QString& value)
{
    const QString folded = key.toCaseFolded();
    if (const auto it = section.index.constFind(folded); it != section.index.cend()) {
        section.entries[*it].value = value;
        return;
    }
    section.index.insert(folded, section.entries.size());
    section.entries.push_back({key, value});
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = FindSection(section))
        if (const auto it = s->index.constFind(key.toCaseFolded()); it != s->index.cend())
            return s->entries[*it].value;
    return defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Section* s = FindSection(section);
    Put(s ? *s : AddSection(section), key, value);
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
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    WriteFileSafely(FFileName, bytes, WriteTarget::DataFile);
}

} // namespace core
