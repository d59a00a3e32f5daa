// Kit-wide presentation choices, overridable per subtree, and the card nesting level.
import { createContext, useContext, useMemo, type ReactNode } from 'react';

export interface KitOptionValues {
  sections: 'panels' | 'open';
  labelCase: 'sentence' | 'upper';
  panelIcon: 'start' | 'key';
  seeAll: 'link' | 'pill';
  switcher: 'segmented' | 'underline' | 'pills';
  tileOrder: 'number' | 'label';
}

export const DEFAULT_KIT_OPTIONS: KitOptionValues = {
  sections: 'panels',
  labelCase: 'sentence',
  panelIcon: 'start',
  seeAll: 'link',
  switcher: 'segmented',
  tileOrder: 'number',
};

const KitOptionsContext = createContext<KitOptionValues>(DEFAULT_KIT_OPTIONS);

export function KitOptions({ children, ...overrides }: Partial<KitOptionValues> & { children: ReactNode }) {
  const parent = useContext(KitOptionsContext);
  const { sections, labelCase, panelIcon, seeAll, switcher, tileOrder } = overrides;
  const value = useMemo(
    () => ({
      ...parent,
      ...Object.fromEntries(
        Object.entries({ sections, labelCase, panelIcon, seeAll, switcher, tileOrder }).filter(([, v]) => v !== undefined),
      ),
    }),
    [parent, sections, labelCase, panelIcon, seeAll, switcher, tileOrder],
  );
  return <KitOptionsContext.Provider value={value}>{children}</KitOptionsContext.Provider>;
}

export function useKitOptions(): KitOptionValues {
  return useContext(KitOptionsContext);
}

/** 0 = page area; 1 = a card on the page; 2 = a card inside a card. */
export type SurfaceLevel = 0 | 1 | 2;
const SurfaceLevelContext = createContext<SurfaceLevel>(0);

export function SurfaceLevelProvider({ level, children }: { level: SurfaceLevel; children: ReactNode }) {
  return <SurfaceLevelContext.Provider value={level}>{children}</SurfaceLevelContext.Provider>;
}

export function useSurfaceLevel(): SurfaceLevel {
  return useContext(SurfaceLevelContext);
}

export const nextLevel = (level: SurfaceLevel): 1 | 2 => (level === 0 ? 1 : 2);
