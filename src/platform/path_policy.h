#pragma once

#include <QString>

namespace korvane {

// How local paths are compared, recognised as absolute and joined. Windows file names ignore
// letter case and take drive letters, UNC shares and both slashes; elsewhere paths are POSIX.
// Both forms work on every system (tests use the Windows one on Linux); they are pure text
// rules and never ask the file system.
class PathPolicy
{
public:
    static PathPolicy windows() { return PathPolicy(Form::windows); }
    static PathPolicy portable() { return PathPolicy(Form::portable); }
    // The form of the system the program runs on.
    static PathPolicy native();

    bool isWindows() const { return m_form == Form::windows; }
    QChar separator() const;

    // The key under which two paths name the same file: the path cleaned as text ("." and
    // empty segments dropped, ".." taking away the segment before it but never the root, no
    // separator at the end; under Windows either slash, written as a backslash), lower-cased
    // under Windows only. Every comparison of local paths goes through it, so "a.korvane",
    // "./a.korvane" and "sub/../a.korvane" in one folder are one file.
    QString identity(const QString &path) const;

    // Whether `path` lies inside `folder` (at any depth, not the folder itself), compared by
    // identity.
    bool isInside(const QString &path, const QString &folder) const;

    // Windows: a drive letter, a colon and a slash or backslash ("C:/x.jpg"), or a UNC
    // path ("\\server\share"). Elsewhere: a leading "/".
    bool isAbsolute(const QString &path) const;

    // The path itself when absolute, else resolved against workingDir by joining the two. A
    // Windows path rooted without a drive ("\x.jpg") takes workingDir's drive or share. The
    // text is not cleaned: "." and ".." stay, as the file system will read them.
    QString absolute(const QString &path, const QString &workingDir) const;

    // folder + separator + name, without doubling a separator that folder ends with.
    QString join(const QString &folder, const QString &name) const;

    bool operator==(const PathPolicy &) const = default;

private:
    enum class Form { windows, portable };
    explicit PathPolicy(Form form)
        : m_form(form)
    {
    }

    bool isSeparator(QChar character) const;
    QString cleaned(const QString &path) const;

    Form m_form;
};

} // namespace korvane
