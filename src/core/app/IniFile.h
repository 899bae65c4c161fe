#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace core {

// An INI store held in memory: section and key names match without regard to case, values
// exactly. Read as UTF-8 (a byte-order mark is skipped), written back whole as UTF-8 with a
// byte-order mark, atomically: a failed write never leaves a truncated file. The file is a
// file of the program's data folder: a symbolic link in its place is neither read nor
// followed when writing.
class IniFile {
public:
    // the most a settings file may hold; a larger one counts as unreadable
    static constexpr qint64 MaxFileBytes = 16 << 20;

    // Opens fileName; a missing file gives an empty store. A file that cannot be read, is not
    // a regular file, is larger than MaxFileBytes or is not valid UTF-8 is deleted and
    // replaced by an empty store, and Notice says so.
    explicit IniFile(QString fileName);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Writes the whole store to the file; throws std::runtime_error naming the file on failure.
    void UpdateFile() const;
    const QString& FileName() const { return FFileName; }
    // What the user is to be told when the file could not be read and was replaced by an empty
    // store (naming the file and why); empty otherwise.
    const QString& Notice() const { return FNotice; }

private:
    struct Entry {
        QString key, value;
    };
    // names in file order, looked up by their case-folded form
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, std::size_t> index;
    };
    bool Load();
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    Section& AddSection(const QString& name);
    static void Put(Section& section, const QString& key, const QString& value);

    QString FFileName;
    QString FNotice, FWhyUnreadable;
    std::vector<Section> FSections;
    QHash<QString, std::size_t> FSectionIndex;
};

} // namespace core
