#pragma once

// The personnel list as a workbook or as CSV, in the order of the directory.

#include "base/files.h"
#include "base/interaction.h"
#include "core/session.h"
#include "personnel/personnel.h"
#include "xlsx/workbook.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tabu::personnel {

inline const QString kNoEmployees = QStringLiteral("Сотрудники не выбраны.");

// The ten columns of one row: number, personnel number, name, department, position,
// type, outside the perimeter, sex, engineering staff, VIP.
QStringList personnelListRow(const Employee &e, int number);

xlsx::Workbook buildPersonnelWorkbook(const std::vector<Employee> &rows, Moment today);
QByteArray personnelCsv(const std::vector<Employee> &rows);

QString personnelReportBaseName(Moment now);

// The window's list: into the report folder under the report's name, asking before an
// existing file is replaced. Returns the path written, empty when nothing was.
QString exportPersonnelList(core::Session &s, Interaction &ui, const std::vector<Employee> &rows);

} // namespace tabu::personnel
