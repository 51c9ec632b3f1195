// tovi [--ini FILE] [--screenshots DIR] [DRAWING.dxf]: the tool window and the drawing window.
#include <QApplication>
#include <QCommandLineParser>

#include <clocale>

#include "app/application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // QApplication takes the user's locale for the C library too. Numbers in drawings, settings and the
  // command line are written and read with printf/strtod, which would then write "12,5000" under a
  // German or French locale and break every DXF number; Qt's own widgets keep the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Tovi日影: shadow and sky-factor studies"));
  parser.addHelpOption();
  QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("Settings file to read and write."),
                         QStringLiteral("FILE"));
  QCommandLineOption shots(QStringLiteral("screenshots"),
                           QStringLiteral("Save a picture of each tab and of the drawing window to DIR, then exit."),
                           QStringLiteral("DIR"));
  parser.addOption(ini);
  parser.addOption(shots);
  parser.addPositionalArgument(QStringLiteral("drawing"), QStringLiteral("DXF drawing to open."),
                               QStringLiteral("[DRAWING.dxf]"));
  parser.process(app);

  tovi::AppOptions options;
  options.iniOverride = parser.value(ini).toStdString();
  options.screenshotDir = parser.value(shots);
  if (!parser.positionalArguments().isEmpty()) options.drawing = parser.positionalArguments().first();
  return tovi::RunApplication(app, options);
}
