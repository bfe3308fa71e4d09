// Start of the outside synchronisation program by its configured absolute path.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "personnel/sync.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

// Each case sets the configured program, runs the synchronisation and checks three things: the
// returned flag, the one message shown, and whether the script really started, judged by its mark
// file.
TEST(Synchronisation, ExitStatusAndPathReported)
{
    CoreProgram p(db::Engine::SQLite);
    p.logInAsAdmin();
    // The script leaves a mark in its working folder and exits with the given status.
    const auto script = [&](const QString &name, int status) {
        const QString path = p.dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The mark is looked for in p.dir, so the "runs" column holds only if the script is
        // started with that folder as its working directory.
        f.write(QStringLiteral("#!/bin/sh\necho ran > ran.txt\nexit %1\n").arg(status).toUtf8());
        f.close();
        // Without the owner's execute bit the shebang script could not be started directly.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    struct Case {
        QString configured;
        bool ok;
        bool runs;
        QString message;
    };
    // A bare "good.sh" is refused even though good.sh exists in p.dir. An empty setting is
    // reported with the phrase "программы синхронизации" in place of a path.
    const Case cases[] = {
        {script("good.sh", 0), true, true, "Синхронизация завершена."},
        {script("bad.sh", 3), false, true, "Программа синхронизации завершилась с ошибкой (код 3)!"},
        {"good.sh", false, false, "Файл \"good.sh\" не найден!"},
        {p.dir.filePath("none.sh"), false, false, "Файл \"" + p.dir.filePath("none.sh") + "\" не найден!"},
        {"", false, false, "Файл \"программы синхронизации\" не найден!"},
    };
    for (const Case &c : cases) {
        // The mark is removed first, so an existing ran.txt can only come from the current case.
        QFile::remove(p.dir.filePath("ran.txt"));
        p.ini.writeString(kSyncSection, kSyncProgramKey, c.configured);
        // A fresh interaction per case makes texts() hold only this case's messages.
        ScriptedInteraction ui;
        EXPECT_EQ(runSynchronisation(p.session, ui), c.ok) << c.configured.toStdString();
        EXPECT_EQ(ui.texts(), QStringList{c.message}) << c.configured.toStdString();
        EXPECT_EQ(QFile::exists(p.dir.filePath("ran.txt")), c.runs) << c.configured.toStdString();
    }

    // With rights reduced to "N" the run is refused by throwing UserError, not by returning false.
    p.session.keeper.rights = "N";
    ScriptedInteraction ui;
    EXPECT_THROW(runSynchronisation(p.session, ui), UserError);
}
