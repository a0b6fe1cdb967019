#pragma once

#include "tests/support/RwatchProcess.h"

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace relaywatch {

// rwatch run as a user who may not write what root made: setpriv as nobody where the runner
// is root; the runner itself otherwise.
struct Unprivileged {
    QStringList prefix; // program and its arguments before rwatch's
    QString whyNot; // empty when runs can be made

    Unprivileged()
    {
        if (::geteuid() != 0)
            return;
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            whyNot = QStringLiteral("the runner is root and there is no setpriv to drop to nobody");
            return;
        }
        prefix = { setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups" };
        // The build tree must be open to nobody.
        const RwatchRun version = run({ "--version" }, {});
        if (version.exitCode != 0)
            whyNot = QStringLiteral("rwatch cannot be run as nobody here (%1): the build tree "
                                    "must be readable and searchable by every user")
                         .arg(QString::fromLocal8Bit(version.err.trimmed()));
    }

    // The program and arguments that run rwatch with arguments as that user.
    QStringList command(const QStringList& arguments) const
    {
        return prefix + QStringList { QStringLiteral(RWATCH_EXECUTABLE) } + arguments;
    }

    RwatchRun run(const QStringList& arguments, RwatchSetup setup) const
    {
        if (prefix.isEmpty())
            return runRwatch(arguments, setup);
        setup.program = prefix.front();
        return runRwatch(command(arguments).mid(1), setup);
    }
};

} // namespace relaywatch
