// A comment between two imports.
import static java.lang.Math.abs;
import static java.lang.Math.max;

import module java.base;
// A module import after a regular one.
import module java.sql;

import java.util.List;
import java.util.Map;
import java.util.Queue;
import java.util.Set;

class UnsortedImportGroup {}
