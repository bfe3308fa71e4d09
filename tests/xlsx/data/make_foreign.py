#!/usr/bin/python3
# Makes foreign.xlsx, a workbook written by another program (openpyxl, Debian package
# python3-openpyxl), for the reader's tests. Run it again only to change the file.
import datetime
import os
import openpyxl
from openpyxl.workbook.defined_name import DefinedName

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "График"
ws["A1"] = datetime.datetime(2024, 3, 1)
ws["A1"].number_format = "DD.MM.YYYY"
ws["B1"] = "Рабочий график на март 2024г."
ws.merge_cells("B1:F1")
ws["A2"] = "Мар'яна"
ws["B2"] = 42
ws["C2"] = -0.5
ws["D2"] = True
ws["E2"] = datetime.time(8, 30)
ws["E2"].number_format = "h:mm"
ws["F2"] = "=B2*2"
ws.column_dimensions["C"].width = 20
ws.row_dimensions[2].height = 30
hidden = wb.create_sheet("Form")
hidden.sheet_state = "hidden"
hidden["A1"] = "образец"
wb.defined_names.append(DefinedName("Month", attr_text="'График'!$A$1"))
wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "foreign.xlsx"))
