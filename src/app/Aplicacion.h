#pragma once

class QApplication;

// Title, translation of Qt's own dialogs and the look every window shares.
void prepararAplicacion(QApplication &app);
