#pragma once

// Heap allocations made by the process so far (the benchmark program counts every operator new).
long long AllocationCount();
