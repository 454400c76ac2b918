#pragma once
// The pre-flight check: what would go wrong on the sign, found before
// anything is sent. These are the checks that need only the records and the
// project folder; rendering adds its own (content cut off, storage).

#include "project/projectdocument.h"

#include <QList>
#include <QString>

namespace dotsign {

enum class Severity { Error, Warning };

struct Finding
{
    int program = 0; // 1-based; 0 for the screen
    int zone = 0;    // slot 1..4; 0 for the program or the screen
    Severity severity = Severity::Warning;
    QString code;    // stable identifier for scripts ("zone-outside-screen", ...)
    QString message; // the operator's message
};

QList<Finding> checkProjectRecords(const ProjectDocument& state);

QString severityCaption(Severity severity); // "错误" / "警告"

// How findings name program n: "节目2" in the operator's language (a name
// the file gave the program otherwise stays as it is).
QString programCaption(const ProjectDocument& state, int n);
// "节目2 分区1", in the operator's language.
QString zoneCaption(const ProjectDocument& state, int n, int slot);

} // namespace dotsign
