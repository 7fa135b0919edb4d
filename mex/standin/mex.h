#ifndef SVMH_STANDIN_MEX_H
#define SVMH_STANDIN_MEX_H

/* Our own declarations of the host functions the gateway uses, written from
 * what the gateway relies on. The test host in standin_host.cpp implements
 * them; in a real host the host's libraries do. Arrays are opaque. */

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The array's real double data, column-major. For an array of another class
 * this is its raw storage, whatever its element type. */
double* mxGetPr(const mxArray* array);
/* The value of the first element as a double. */
double mxGetScalar(const mxArray* array);
size_t mxGetM(const mxArray* array); /* rows */
size_t mxGetN(const mxArray* array); /* columns */
size_t mxGetNumberOfElements(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsNumeric(const mxArray* array);

/* A new zero-filled double matrix. The host's 64-bit-index interface exports
 * it under this name. A size the host cannot give ends the call in the host's
 * way: the function does not return then. */
mxArray* mxCreateDoubleMatrix_730(mwSize m, mwSize n, mxComplexity complexity);
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_730

/* Shows formatted text in the host's console. */
int mexPrintf(const char* format, ...);
/* Ends the call with an error the caller can catch by its identifier; does
 * not return. */
void mexErrMsgIdAndTxt(const char* id, const char* format, ...);
/* Shows a warning with an identifier in the host's way; returns. */
void mexWarnMsgIdAndTxt(const char* id, const char* format, ...);
/* Evaluates a command in the host; also where the host notices an interrupt. */
int mexEvalString(const char* command);

/* The module's entry, called by the host. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#ifdef __cplusplus
}
#endif

#endif
