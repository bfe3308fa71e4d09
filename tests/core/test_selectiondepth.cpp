/*
 * Checks two selection-depth rules. employeeScope takes a node's depth and the configured level
 * and decides whether the node lists only its own employees or its whole sub-tree.
 * readSelectionDepth and writeSelectionDepth keep that level in an INI file: the key sits in the
 * Графики section, names are matched without regard to case, the value is kept between 0 and 10,
 * and 1 is the default. The INI tests write a fresh file through iniWith and open a new IniFile on
 * it, so each case sees only the text it names.
 */
#include "core/selectiondepth.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;

namespace {

// Writes text as the whole content of an INI file in dir, truncating whatever an earlier case left
// there, and returns the path; all cases share one folder, so each overwrites the last.
QString iniWith(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath("Tabulon.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

} // namespace

TEST(SelectionDepth, ScopeOfANodeByDepthAndLevel)
{
    struct Case {
        int nodeDepth, level;
        EmployeeScope scope;
    };
    // The table pins the boundary, which is depth >= level for the whole sub-tree: at level 3
    // depth 2 is still below the level and gives own employees, while depth 3 reaches it and gives
    // the sub-tree; level 0 therefore gives every node its sub-tree.
    const Case cases[] = {
        // Level 0: every node lists its whole sub-tree, the top node included.
        {0, 0, EmployeeScope::WholeSubtree},
        {5, 0, EmployeeScope::WholeSubtree},
        // The default level 1: only the top node lists its own employees.
        {0, 1, EmployeeScope::OwnEmployees},
        {1, 1, EmployeeScope::WholeSubtree},
        // Level 10: down to depth 9 only direct members, from depth 10 the sub-tree.
        {9, 10, EmployeeScope::OwnEmployees},
        {10, 10, EmployeeScope::WholeSubtree},
        {11, 10, EmployeeScope::WholeSubtree},
        {2, 3, EmployeeScope::OwnEmployees},
        {3, 3, EmployeeScope::WholeSubtree},
    };
    for (const Case &c : cases)
        EXPECT_EQ(employeeScope(c.nodeDepth, c.level), c.scope) << "depth " << c.nodeDepth << ", level " << c.level;
}

TEST(SelectionDepth, ReadFromTheIniWithDefaultAndRange)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray ini;
        int expected;
    };
    const Case cases[] = {
        {"", 1},                                             // missing key: default
        {"[Графики]\nУровень вложенности=\n", 1},             // empty value: default
        {"[Графики]\nУровень вложенности=abc\n", 1},          // not a number: default
        {"[графики]\nуровень ВЛОЖЕННОСТИ=4\n", 4},            // case-insensitive names
        {"[Графики]\nУровень вложенности=0\n", 0},
        {"[Графики]\nУровень вложенности=10\n", 10},
        {"[Графики]\nУровень вложенности=25\n", 10},          // out of range: brought in
        {"[Графики]\nУровень вложенности=-3\n", 0},
    };
    for (const Case &c : cases) {
        IniFile ini(iniWith(dir, c.ini));
        EXPECT_EQ(readSelectionDepth(ini), c.expected) << c.ini.constData();
    }
}

TEST(SelectionDepth, WrittenLevelIsReadBackAndKeepsTheRestOfTheFile)
{
    QTemporaryDir dir;
    const QString path = iniWith(dir, "[Графики]\nНулевой в праздник=Да\n");
    IniFile ini(path);
    // Writing 7 must leave the other key in the section untouched, which the reread through a
    // second IniFile on the same path checks.
    ASSERT_TRUE(writeSelectionDepth(ini, 7));
    IniFile again(path);
    EXPECT_EQ(readSelectionDepth(again), 7);
    EXPECT_EQ(again.readString("Графики", "Нулевой в праздник"), "Да");
    EXPECT_EQ(again.readString("Графики", "Уровень вложенности"), "7");

    // Writing 42 stores 10, so the range is enforced on writing as well as on reading; a freshly
    // opened IniFile is used so the check reads what the write left in the file.
    ASSERT_TRUE(writeSelectionDepth(ini, 42));
    EXPECT_EQ(IniFile(path).readString("Графики", "Уровень вложенности"), "10");
}
