// SPDX-License-Identifier: MIT
#pragma once
// The plan on paper (a printer, the print preview or a PDF file): its productions,
// then the plan matrix as the list shows it, over as many pages as they need. Wide
// matrices are cut into bands of production columns, each band repeating the
// resource names; long tables go on over the next page with their header repeated.
// Every page is headed by the plan's name and "Page N of M".
#include <QString>

#include "model/plan.h"

class QPagedPaintDevice;

class PlanPrintout {
public:
    explicit PlanPrintout(const tarnwick::Plan& plan);
    ~PlanPrintout();
    PlanPrintout(const PlanPrintout&) = delete;
    PlanPrintout& operator=(const PlanPrintout&) = delete;

    // Paints every page on `device`; returns the number of pages, 0 when the device
    // could not be painted on.
    int Paint(QPagedPaintDevice& device) const;

private:
    struct Tables;
    const tarnwick::Plan& plan_;
};
