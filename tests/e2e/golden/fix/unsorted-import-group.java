// A comment between two imports.
import static java.lang.Math.abs;
import static java.lang.Math.max;

import java.util.List;
import java.util.Map;

class UnsortedImportGroup {}
