package samples.canvasgame;

/** The maze and the player's place in it; knows nothing about drawing. */
public class World {
    private static final String[] MAZE = {
        "###########",
        "#   #     #",
        "# # # ### #",
        "# #   #   #",
        "# ##### # #",
        "#     # # #",
        "##### # # #",
        "#       #E#",
        "###########",
    };

    private int x = 1;
    private int y = 1;
    private int moves;

    public int columns() {
        return MAZE[0].length();
    }

    public int rows() {
        return MAZE.length;
    }

    public boolean isWall(int column, int row) {
        return MAZE[row].charAt(column) == '#';
    }

    public boolean isExit(int column, int row) {
        return MAZE[row].charAt(column) == 'E';
    }

    public int playerX() {
        return x;
    }

    public int playerY() {
        return y;
    }

    public int moves() {
        return moves;
    }

    public boolean solved() {
        return isExit(x, y);
    }

    /** Moves one cell unless a wall is in the way; true when the player moved. */
    public boolean move(int dx, int dy) {
        int nx = x + dx;
        int ny = y + dy;
        if (nx < 0 || ny < 0 || ny >= rows() || nx >= columns() || isWall(nx, ny)) {
            return false;
        }
        x = nx;
        y = ny;
        moves++;
        return true;
    }
}
