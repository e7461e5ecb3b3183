/*
 * Fits non-negative weights to measured times by least squares on relative error, dropping any
 * weight that comes out negative and fitting again. fitNonNegativeRelative builds the normal
 * equations over the features still active, weighting each row by 1/y². It hands them to solve and
 * repeats with one feature fewer until no weight is negative. solve eliminates with partial
 * pivoting and leaves at zero any unknown whose pivot has vanished.
 */
#include "LeastSquares.h"

#include <cmath>
#include <utility>

namespace bench
{
namespace
{
// Solves a x = b by Gaussian elimination with partial pivoting; a is small and symmetric positive
// (normal equations). A singular column gets weight 0.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col)
    {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        // A near-zero pivot means the column is dependent on earlier ones; it is skipped here and
        // left at 0 in back-substitution.
        if (std::abs(a[col][col]) < 1e-300)
            continue;
        for (size_t r = col + 1; r < n; ++r)
        {
            const double f = a[r][col] / a[col][col];
            for (size_t c = col; c < n; ++c)
                a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    std::vector<double> x(n, 0.0);
    // The loop counts down from n to 0 without letting the unsigned i wrap.
    for (size_t i = n; i-- > 0;)
    {
        if (std::abs(a[i][i]) < 1e-300)
            continue;
        double s = b[i];
        for (size_t c = i + 1; c < n; ++c)
            s -= a[i][c] * x[c];
        x[i] = s / a[i][i];
    }
    return x;
}
} // namespace

std::vector<double> fitNonNegativeRelative(const std::vector<std::vector<double>>& rows,
                                           const std::vector<double>& targets)
{
    const size_t features = rows.empty() ? 0 : rows.front().size();
    std::vector<bool> active(features, true);
    for (;;)
    {
        std::vector<size_t> used;
        for (size_t f = 0; f < features; ++f)
            if (active[f])
                used.push_back(f);
        std::vector<std::vector<double>> normal(used.size(), std::vector<double>(used.size(), 0.0));
        std::vector<double> rhs(used.size(), 0.0);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // Weighting row i by 1/y_i² makes the plain sum of squares equal the relative error
            // ((x·w − y)/y)².
            const double weight = 1.0 / (targets[i] * targets[i]);
            for (size_t p = 0; p < used.size(); ++p)
            {
                rhs[p] += weight * rows[i][used[p]] * targets[i];
                for (size_t q = 0; q < used.size(); ++q)
                    normal[p][q] += weight * rows[i][used[p]] * rows[i][used[q]];
            }
        }
        const std::vector<double> solution = solve(normal, rhs);
        std::vector<double> w(features, 0.0);
        size_t mostNegative = features;
        for (size_t p = 0; p < used.size(); ++p)
        {
            w[used[p]] = solution[p];
            // Picks the most negative weight of the round; with −0.2 and −0.5, the −0.5 feature is
            // dropped.
            if (solution[p] < 0.0 && (mostNegative == features || solution[p] < w[mostNegative]))
                mostNegative = used[p];
        }
        if (mostNegative == features)
            return w;
        // Each round drops one feature, so the loop ends after at most `features` rounds; with all
        // dropped, used is empty and all-zero weights come back.
        active[mostNegative] = false;
    }
}

} // namespace bench
