package samples.canvasgame;

import javax.microedition.lcdui.Canvas;

/** Placement helpers shared by the screens: content is centred on the canvas. */
public final class Layout {
    private Layout() {
    }

    public static int originX(Canvas c, int contentWidth) {
        return (c.getWidth() - contentWidth) / 2;
    }

    public static int originY(Canvas c, int contentHeight) {
        return (c.getHeight() - contentHeight) / 2;
    }

    /** The largest square cell that fits columns x rows cells on the canvas. */
    public static int cellSize(Canvas c, int columns, int rows) {
        int cell = Math.min(c.getWidth() / columns, c.getHeight() / rows);
        return cell < 1 ? 1 : cell;
    }
}
