// The layout of a long line keeps its positions and its segments past a gap, moved when
// read. Each is edited here as a key in a long line edits it, and compared after every
// edit with a plain vector edited the same way.
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The component's own headers, in the order its sources include them.
#include "Platform.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"
#include "Position.h"
#include "UniqueString.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "ContractionState.h"
#include "CellBuffer.h"
#include "KeyMap.h"
#include "Indicator.h"
#include "LineMarker.h"
#include "Style.h"
#include "ViewStyle.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"
#include "UniConversion.h"
#include "Selection.h"
#include "PositionCache.h"

using Scintilla::LinePlaces;
using Scintilla::LinePositions;

namespace {

// Where a key falls: mostly near the last one, as when typing, now and then anywhere.
int dondeCae(QRandomGenerator &azar, int anterior, int longitud)
{
    if (azar.bounded(8) == 0)
        return azar.bounded(longitud + 1);
    return std::clamp(anterior + azar.bounded(-300, 300), 0, longitud);
}

} // namespace

class PruebaPosicionesLinea : public QObject
{
    Q_OBJECT

private slots:
    // A short line's pieces are all short and joined when many; a long one's are not.
    void posiciones_data()
    {
        QTest::addColumn<int>("longitud");
        QTest::newRow("4.000 caracteres") << 4000;
        QTest::newRow("40.000 caracteres") << 40000;
    }
    // Positions are whole numbers, so every sum is exact and must come back as it went in.
    void posiciones()
    {
        QFETCH(int, longitud);
        QRandomGenerator azar(20270104);
        int capacidad = longitud + 1000;
        LinePositions posiciones;
        posiciones.Allocate(capacidad);
        std::vector<float> modelo(longitud + 1);
        Scintilla::XYPOSITION *plano = posiciones.Flat();
        for (size_t i = 0; i < modelo.size(); ++i)
            plano[i] = modelo[i] = float(7 * i);
        posiciones.Held(int(modelo.size()));
        std::vector<float> nuevas(capacidad + 1);
        int donde = longitud / 2;
        for (int tecla = 1; tecla <= 2000; ++tecla) {
            const int n = int(modelo.size()) - 1;
            donde = dondeCae(azar, donde, n);
            // Characters added (or taken away) at donde; measured from first to last.
            const int anadidos = std::max(azar.bounded(-6, 12), -(n - donde));
            const int nuevoN = n + anadidos;
            if (nuevoN + 1 > capacidad) {
                capacidad += capacidad / 2;
                posiciones.Grow(capacidad);
                nuevas.resize(capacidad + 1);
            }
            // Sometimes the old end is not kept, and the line is measured to its end.
            const int first = std::max(0, donde - azar.bounded(200));
            int last = std::min(nuevoN - 1, donde + std::max(0, anadidos) + azar.bounded(150));
            const bool conFinal = azar.bounded(10) != 0 && last > first && last - anadidos + 1 <= n;
            if (!conFinal)
                last = nuevoN;
            const int oldFrom = conFinal ? last - anadidos + 1 : n + 1;
            // The measured part, and what the key moved the old end by.
            std::vector<float> siguiente(modelo.begin(), modelo.begin() + first + 1);
            for (int i = first + 1; i <= last; ++i)
                siguiente.push_back(nuevas[i] = siguiente.back() + float(1 + azar.bounded(9)));
            const float desplazado = conFinal ? siguiente.back() - modelo[oldFrom - 1] : 0.0f;
            for (int i = oldFrom; i <= n; ++i)
                siguiente.push_back(modelo[i] + desplazado);
            QCOMPARE(int(siguiente.size()), nuevoN + 1);
            posiciones.Replace(first, last, nuevas.data(), oldFrom, desplazado);
            modelo.swap(siguiente);
            for (size_t i = 0; i < modelo.size(); ++i) {
                if (posiciones[i] != modelo[i])
                    QFAIL(qPrintable(QStringLiteral("tecla %1, posición %2: %3 en vez de %4")
                                         .arg(tecla).arg(i).arg(posiciones[i]).arg(modelo[i])));
            }
        }
    }

    // Where segments start, and where the run of each starts: those of the run that goes
    // on past the end measured keep their run's start, those after it are moved.
    void lugares()
    {
        QRandomGenerator azar(20270105);
        std::vector<int> modelo;
        for (int lugar = 0; lugar < 60000; lugar += 1 + azar.bounded(12))
            modelo.push_back(lugar);
        LinePlaces lugares;
        lugares.Assign(modelo);
        int donde = 30000;
        for (int tecla = 1; tecla <= 2000; ++tecla) {
            donde = dondeCae(azar, donde, modelo.back() - 10);
            const int anadidos = azar.bounded(-8, 12);
            // From a kept place before the key to a place after what it took away.
            const int a = std::max(0, donde - azar.bounded(1, 300));
            const int b = donde + std::max(0, -anadidos) + azar.bounded(1, 300);
            const int from = int(std::lower_bound(modelo.begin(), modelo.end(), a) - modelo.begin());
            const int to = int(std::lower_bound(modelo.begin(), modelo.end(), b) - modelo.begin());
            std::vector<int> medidos;
            for (int lugar = a; lugar < b + anadidos; lugar += 1 + azar.bounded(12))
                medidos.push_back(lugar);
            // Now and then the places right after are a run's start that stays.
            const int quietos = azar.bounded(4) == 0 && !medidos.empty() ? std::min(int(modelo.size()) - to, azar.bounded(1, 5)) : 0;
            const int movedFrom = quietos > 0 && to + quietos < int(modelo.size()) ? modelo[to + quietos] : b;
            std::vector<int> siguiente(modelo.begin(), modelo.begin() + from);
            siguiente.insert(siguiente.end(), medidos.begin(), medidos.end());
            const int kept = int(siguiente.size());
            for (int i = to; i < int(modelo.size()); ++i)
                siguiente.push_back(modelo[i] >= movedFrom ? modelo[i] + anadidos : modelo[i]);
            int esperado = kept;
            while (esperado < int(siguiente.size()) && modelo[to + esperado - kept] < movedFrom)
                esperado++;
            const int movidos = lugares.Replace(from, to, medidos, movedFrom, anadidos);
            QCOMPARE(movidos, esperado);
            // Those that stay take the start of the last measured run, as the layout does.
            if (movidos > kept) {
                for (int i = kept; i < movidos; ++i) {
                    lugares.Set(i, medidos.back());
                    siguiente[i] = medidos.back();
                }
            }
            modelo.swap(siguiente);
            QCOMPARE(lugares.Length(), int(modelo.size()));
            for (int i = 0; i < int(modelo.size()); ++i) {
                if (lugares[i] != modelo[i])
                    QFAIL(qPrintable(QStringLiteral("tecla %1, lugar %2: %3 en vez de %4")
                                         .arg(tecla).arg(i).arg(lugares[i]).arg(modelo[i])));
            }
            if (!std::is_sorted(modelo.begin(), modelo.end()))
                continue;
            for (int k = 0; k < 20; ++k) {
                const int valor = azar.bounded(modelo.back() + 2);
                QCOMPARE(lugares.LowerBound(valor), int(std::lower_bound(modelo.begin(), modelo.end(), valor) - modelo.begin()));
                QCOMPARE(lugares.UpperBound(valor), int(std::upper_bound(modelo.begin(), modelo.end(), valor) - modelo.begin()));
            }
        }
        lugares.Clear();
        QCOMPARE(lugares.Length(), 0);
    }
};

QTEST_GUILESS_MAIN(PruebaPosicionesLinea)
#include "tst_posiciones_linea.moc"
