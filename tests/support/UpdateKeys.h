#pragma once
// Signed program files for the update tests: a key pair, a file's signature file, and
// the public key where a client looks for it.

#include "ThinNet/wire/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QString>

struct TestUpdateKeys {
    QByteArray publicKey;
    QByteArray secretKey;

    TestUpdateKeys() { NewUpdateKeys(publicKey, secretKey); }

    /// Writes `path` + ".sig" for the file as it is now, signed as `version`.
    bool Sign(const QString& path, const std::string& version) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const auto signature = SignUpdate(f.readAll(), version, secretKey);
        QFile out(path + QStringLiteral(".sig"));
        return signature && out.open(QIODevice::WriteOnly) && out.write(UpdateSignatureText(*signature)) > 0;
    }
    /// Puts the public key beside a program, as its install does.
    bool Install(const QString& programFolder) const
    {
        QFile out(QDir(programFolder).filePath(QString::fromLatin1(kUpdateKeyFileName)));
        return out.open(QIODevice::WriteOnly) && out.write(publicKey.toBase64() + "\n") > 0;
    }
};
