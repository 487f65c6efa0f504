#include "ClientUpdate.h"

#include "RequestDispatcher.h"

#include <QFile>
#include <QVersionNumber>

TLoginVersion ParseLoginVersion(const QByteArray& field)
{
    TLoginVersion out;
    const qsizetype sep = field.indexOf('\x02');
    QByteArray version = sep < 0 ? field : field.left(sep);
    if (sep >= 0)
        out.paramListText = field.mid(sep + 1);
    // The login window writes at most one "R" and drops the "-" in a remote session, but
    // an older client may send either in any order.
    while (!version.isEmpty() && (version[0] == 'R' || version[0] == 'r' || version[0] == '-')) {
        if (version[0] == '-')
            out.updateRequested = true;
        else
            out.remoteDesktop = true;
        version.remove(0, 1);
    }
    out.version = version.trimmed().toStdString();
    return out;
}

bool VersionIsOlder(const std::string& version, const std::string& current)
{
    qsizetype suffix = 0;
    // Normalised, so that "3.10" and "3.10.0" are one version.
    const QVersionNumber v =
        QVersionNumber::fromString(QString::fromStdString(version), &suffix).normalized();
    const QVersionNumber c = QVersionNumber::fromString(QString::fromStdString(current)).normalized();
    if (v.isNull() || c.isNull())
        return false;
    return QVersionNumber::compare(v, c) < 0;
}

bool ClientNeedsUpdate(const TLoginVersion& login, const ServerConfig& config)
{
    if (config.clientUpdate.isEmpty())
        return false;
    return login.updateRequested || VersionIsOlder(login.version, config.clientVersion);
}

void ReplyClientUpdate(TRequestContext& ctx, const QByteArray& file)
{
    TThinStringLine start;
    start.SetToken(ttUpdateStart);
    start.AddField(int64_t{file.size()});
    ctx.Reply(start);

    TThinStringLine exe;
    exe.SetToken(ttNewExecutable);
    exe.AddField(file, lfStream);
    ctx.Reply(exe);
}

bool LoadClientUpdate(const std::string& path, QByteArray& bytes, std::string& error)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        error = "--client-update: cannot read '" + path + "': " + f.errorString().toStdString();
        return false;
    }
    bytes = f.readAll();
    if (bytes.isEmpty()) {
        error = "--client-update: '" + path + "' is empty";
        return false;
    }
    return true;
}
