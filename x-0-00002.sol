<?xml version = "1.0" encoding="UTF-8" standalone="yes"?>
<ZELVOSolution version="1.2">
 <header
   problemName="seeds"
   solutionName="incumbent"
   solutionIndex="-1"
   objectiveValue="13"
   solutionTypeValue="3"
   solutionTypeString="primal"
   solutionStatusValue="127"
   solutionStatusString="integer feasible solution"
   solutionMethodString="mip"
   primalFeasible="0"
   dualFeasible="0"
   writeLevel="1"/>
 <quality
   epInt="1.0000000000000001e-05"
   epRHS="9.9999999999999995e-07"
   maxIntInfeas="0"
   maxPrimalInfeas="0"
   maxX="2"
   maxSlack="1"/>
 <linearConstraints>
  <constraint index="0" slack="0"/>
  <constraint index="1" slack="1"/>
  <constraint index="2" slack="0"/>
 </linearConstraints>
 <variables>
  <variable index="0" value="2"/>
  <variable index="1" value="-0"/>
  <variable index="2" value="1"/>
 </variables>
 <objectiveValues>
  <objective index="0" name="" value="13"/>
 </objectiveValues>
</ZELVOSolution>
