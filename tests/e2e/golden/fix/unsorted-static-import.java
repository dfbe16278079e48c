// A comment between two imports.
import static java.lang.Integer.parseInt;
import static java.lang.Math.abs;
import static java.lang.Math.max;
import static java.lang.String.valueOf;

class UnsortedStaticImport {}
