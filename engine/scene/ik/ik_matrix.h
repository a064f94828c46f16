#pragma once
// Small dense float matrices for the full-body IK solve: a Jacobian with one row per task
// component and one column per degree of freedom, the square systems built from it, an LU
// decomposition with scaled partial pivoting, an over-relaxed Gauss-Seidel iteration and the
// weighted, damped least-squares solve the link tree calls.
//
//   jxgl::IkMatrix a(&heap), b(&heap), x(&heap);
//   a.Allocate(3, 3, 0);  /* fill a(i, j) */  b.Allocate(3, 1, 0);  x.Allocate(3, 1, 0);
//   jxgl::IkLuSolver lu(&heap);
//   if (lu.Decompose(a)) lu.Solve(b, x);
//
// Elements are stored row after row (element (i, j) at i × columns + j), 16-byte aligned,
// allocated with the IK memory category (18). A column vector is a matrix of one column.

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;

/// A dense row-major float matrix whose buffer comes from an engine allocator.
class IkMatrix {
public:
    explicit IkMatrix(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~IkMatrix();
    IkMatrix(const IkMatrix&) = delete;
    IkMatrix& operator=(const IkMatrix&) = delete;

    /// New zeroed buffer of max(4, rows × columns, request) elements; the old one is freed only
    /// once the new one exists. False (contents kept) when the allocation fails.
    bool Allocate(int rows, int columns, int requestedCapacity);
    /// Changes the shape keeping the overlapping block; added rows or columns are zero.
    bool Resize(int rows, int columns);
    /// This = source with its column count rounded up to a multiple of `multiple` (zero padding).
    bool CopyPadded(const IkMatrix& source, int multiple);
    /// This = transpose of source, its column count rounded up to `multiple` (zero padding).
    bool CopyTransposedPadded(const IkMatrix& source, int multiple);
    /// This = a × b; false when b's rows differ from a's columns or memory runs out.
    bool Multiply(const IkMatrix& a, const IkMatrix& b);
    /// This = a × b for a product known to be symmetric (upper triangle computed, mirrored).
    bool MultiplySymmetric(const IkMatrix& a, const IkMatrix& b);
    /// Euclidean norm of the first `rows` elements (the matrix read as a column vector).
    float Norm() const;
    /// out[x, y, z] (for flag bits 1, 2, 4 in order) = dot of the next row from `firstRow`
    /// with `vector` (columns elements); components whose bit is clear stay 0.
    void DotRows(int firstRow, const float* vector, uint32_t flags, float out[3]) const;
    /// For flag bits 1, 2, 4 in order: element (next row, column) = frame row k · v.
    void SetProjectedColumn(int firstRow, int column, uint32_t flags, const float frame[3][4], const float v[3]);

    float& At(int i, int j) { return m_elements[i * m_columns + j]; }
    float At(int i, int j) const { return m_elements[i * m_columns + j]; }
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    int Capacity() const { return m_capacity; }
    float* Data() { return m_elements; }
    const float* Data() const { return m_elements; }
    IMemoryAllocator* Allocator() const { return m_allocator; }

private:
    float* NewBuffer(int capacity) const;
    void FreeBuffer(float* buffer) const;
    void Adopt(float* buffer, int rows, int columns, int capacity);
    bool Product(const IkMatrix& a, const IkMatrix& b, bool symmetric);

    IMemoryAllocator* m_allocator;
    float* m_elements = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    int m_capacity = 0;
};

/// LU decomposition with partial pivoting on implicitly scaled rows, and back substitution.
class IkLuSolver {
public:
    explicit IkLuSolver(IMemoryAllocator* allocator) : m_lu(allocator) {}
    ~IkLuSolver();
    IkLuSolver(const IkLuSolver&) = delete;
    IkLuSolver& operator=(const IkLuSolver&) = delete;

    /// Factors the square matrix `a`; false when a row is all zeros or memory runs out.
    bool Decompose(const IkMatrix& a);
    /// x = a⁻¹ b for the last decomposed a; false when the orders differ.
    bool Solve(const IkMatrix& b, IkMatrix& x) const;
    /// +1 or −1: the sign of the row permutation.
    float Parity() const { return m_parity; }
    const IkMatrix& Lu() const { return m_lu; }

private:
    int m_order = 0;
    IkMatrix m_lu;
    int* m_pivots = nullptr;
    float m_parity = 1.0f;
};

/// Ten sweeps of Gauss-Seidel over-relaxed by 1.5 on a x = b; x is the start when useInitial
/// is set (else zero) and receives the result. A row with a zero diagonal is left as it is.
bool SolveSor(const IkMatrix& a, const IkMatrix& b, IkMatrix& x, bool useInitial);

/// What the weighted, damped least-squares solve needs of its link tree.
struct IkSolveSettings {
    float dampingScale = 30.0f;   ///< λ = (|rhs| / (2π × dampingScale))²
    int solverMode = 1;           ///< 1 LU, 0 warm-started SOR, other: zero result
    IkMatrix* previousSolution;   ///< y of the last solve (read by mode 0, always rewritten)
};

/// out (one value per DOF) = W⁻¹J'ᵀ (J'W⁻¹J'ᵀ + λI)⁻¹ rhs over the enabled DOFs, 0 for the
/// disabled ones. False (out untouched) when shapes disagree or memory runs out.
bool SolveWeightedDampedLeastSquares(IkSolveSettings& settings, const IkMatrix& jacobian, const float* weights,
                                     const uint8_t* enabled, int enabledCount, const IkMatrix& rhs, float* out);

} // namespace jxgl
