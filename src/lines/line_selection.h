#pragma once

#include <QString>

class LineRecord;

// Stores the chosen line in the preference store: "defLine", "defLineId", "defRegion", written in
// that order. region is the whole "defRegion" text: the line's name, "-", its region.
void storeLineSelection(const QString& line, const QString& lineId, const QString& region);

// The same from a line record: host, id as decimal text, name + "-" + cipher (absent values as
// empty text).
void storeLineSelection(const LineRecord& server);
