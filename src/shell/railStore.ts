// The rail's collapsed state, remembered across visits; tablets are always collapsed.
import { useEffect, useState } from 'react';
import { create } from 'zustand';
import { localStore, StorageKey } from '../lib/storage';
import { deviceClass, type DeviceClass } from './shellPaths';

interface RailState {
  collapsed: boolean;
  toggle: () => void;
}

export const useRailStore = create<RailState>((set, get) => ({
  collapsed: localStore.get(StorageKey.railCollapsed) === '1',
  toggle: () => {
    const collapsed = !get().collapsed;
    localStore.set(StorageKey.railCollapsed, collapsed ? '1' : '0');
    set({ collapsed });
  },
}));

export const RAIL_EXPANDED = 240;
export const RAIL_COLLAPSED = 72;

export interface EffectiveRail {
  shown: boolean;
  collapsed: boolean;
  canToggle: boolean;
  width: number;
}

export function effectiveRail(device: DeviceClass, stored: boolean, forcedCollapsed = false): EffectiveRail {
  if (device === 'phone') return { shown: false, collapsed: true, canToggle: false, width: 0 };
  if (device === 'tablet' || forcedCollapsed) return { shown: true, collapsed: true, canToggle: false, width: RAIL_COLLAPSED };
  return { shown: true, collapsed: stored, canToggle: true, width: stored ? RAIL_COLLAPSED : RAIL_EXPANDED };
}

export function useDeviceClass(): DeviceClass {
  const [device, setDevice] = useState(() => deviceClass(window.innerWidth));
  useEffect(() => {
    const onResize = () => setDevice(deviceClass(window.innerWidth));
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return device;
}
