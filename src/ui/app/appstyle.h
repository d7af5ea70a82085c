#pragma once

#include <QString>

// The program's look: light office blues, set once on the application.
QString AppStyleSheet();
