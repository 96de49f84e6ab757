#pragma once
// Where the user guide the logo opens is: the installed copy beside the
// program (<prefix>/share/doc/vesk7t/user-guide.html for <prefix>/bin), or,
// for a program run from its build tree, the copy in the source tree.

#include <QString>

struct UserGuidePlaces {
  QString programDir;      // the directory the running program is in
  QString installedGuide;  // the installed guide, relative to programDir
  QString buildDir;        // the build tree this program was built in
  QString sourceGuide;     // the guide in the source tree
};

// The places of this program's own build.
UserGuidePlaces ThisProgramsGuidePlaces();

// The guide's absolute path; "" when neither copy is there.
QString FindUserGuide(const UserGuidePlaces& places);
